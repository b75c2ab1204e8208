#include "Applications/bandcalm/library.h"

[[gnu::constructor]] static void Attach() {
    trv::AttachLibrary();
}
