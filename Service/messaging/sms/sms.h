#pragma once

#include <cstdint>
#include <memory>

namespace trv {

class CCmd;
class CCore;
struct Catalog;

void AddSms(CCore& core);

// One for each file of commands.
void AddSmsReading(CCore& core);
void AddSmsSending(Catalog& catalog);
void AddSmsDeletion(Catalog& catalog);
void AddSmsConfiguration(Catalog& catalog);
void AddSmsFilters(Catalog& catalog);
void AddMessageRelay(Catalog& catalog);

/// The internal command that deletes a class-0 message, with all its parts, once it has been reported.
std::unique_ptr<CCmd> MakeClass0Deletion(uint32_t indexWord);

}  // namespace trv
