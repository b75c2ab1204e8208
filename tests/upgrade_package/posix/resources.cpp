/*
 * Looks up the package's resources by name and type in a table built into the library, and returns
 * null for a pair that is not there.
 */
#include <string_view>

#include "tests/upgrade_package/files.h"

using namespace std::string_view_literals;

extern "C" [[gnu::visibility("default")]] const void* find_resource(const char16_t* name, const char16_t* type,
                                                                    size_t* size) {
    struct Resource {
        std::u16string_view name, type;
        std::string_view bytes;
    };
    // The sv suffix holds for the whole joined literal, so the length counts the null bytes inside
    // it too.
    for (const Resource& resource : {Resource{u"R2", u"SETTINGS", CONFIGURATION_SET ""sv},
                                     {u"BOOT", u"FIRMWARE", FIRST_FILE ""sv},
                                     {u"#7", u"FIRMWARE", LAST_FILE ""sv}}) {
        if (resource.name == name && resource.type == type) {
            *size = resource.bytes.size();
            return resource.bytes.data();
        }
    }
    return nullptr;
}
