#pragma once

// What commands carry: the few kinds of OLE Automation VARIANT that they need.

#include <string>
#include <variant>
#include <vector>

#include "installer/sysprobe/commands/results.h"

namespace trv::sysprobe {

/// The numbers are those of VT_EMPTY, VT_BSTR, VT_BOOL and VT_UI2.
enum class VarType : uint16_t { Empty = 0, Bstr = 8, Bool = 11, Ui2 = 18 };

/// VARIANT_FALSE and VARIANT_TRUE; a VT_BOOL can hold any other number too.
enum class VariantBool : int16_t { False = 0, True = -1 };

using Value = std::variant<std::monostate, VariantBool, uint16_t, std::u16string, std::vector<std::u16string>>;

inline HResult MakeBoolVariant(Value& out, bool flag) {
    out = flag ? VariantBool::True : VariantBool::False;
    return kOk;
}

/// An id of 0 is one that the BIOS did not report.
inline HResult MakeUi2Variant(Value& out, uint16_t id) {
    if (id == 0)
        return PELM_E_NO_DATA;
    out = id;
    return kOk;
}

}  // namespace trv::sysprobe
