#pragma once

namespace trv {

class CCore;

/// Gives the core every command and monitor of the product.
void AddAllFeatures(CCore& core);

}  // namespace trv
