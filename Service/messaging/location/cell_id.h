#pragma once

// The cell-ID location service: where the serving cell is, and fixes that teach the service's database.

#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace trv {

/// The position in a lookup reply, as "AT*E2GPSLOC=" takes it: from the cell's id on, the fifth and sixth
/// fields are latitude and longitude. Nothing when the reply has no such position.
std::optional<std::string> ParseCellLocation(std::string_view reply, std::string_view cellId);

/// The record in gzip form, as the database takes it.
std::optional<Bytes> GzipRecord(std::string_view record);

}  // namespace trv
