#pragma once

// What both host helpers need around their calls of the Mobile Broadband API.

#include <span>
#include <stdexcept>

#include "platform/mobile_broadband/windows/mbn_api.h"

namespace trv::os {

/// A failed call. what() is the system's text for the result, in the ANSI code page.
struct ComError : std::runtime_error {
    explicit ComError(HRESULT result);
};

inline void ThrowIfFailed(HRESULT result) {
    if (FAILED(result))
        throw ComError{result};
}

/// Empty when there is no object, or it does not have the interface.
template <class Interface>
ComPtr<Interface> Query(IUnknown* object) {
    ComPtr<Interface> found;
    if (object)
        object->QueryInterface(Interface::kId, found.PutVoid());
    return found;
}

/// The objects of a list that a manager gave out, valid as long as the list. Throws std::invalid_argument when
/// it is a list of something else.
std::span<IUnknown* const> ObjectsOf(const SafeArray& list);

}  // namespace trv::os
