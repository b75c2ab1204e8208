#include "SDK/version.h"

namespace trv {

std::optional<std::u16string> ReadLibraryVersion() {
    return u"" TRV_API_VERSION;
}

}  // namespace trv
