#pragma once

#include <functional>
#include <memory>

namespace trv {

/// On Windows 7 it is Windows that makes the connection, so its Mobile Broadband API is asked about it.
class Win7MbnInterface {
public:
    /// Null on the stand-in PC, which has no such API whichever Windows it claims to be.
    static std::unique_ptr<Win7MbnInterface> Create();
    virtual ~Win7MbnInterface() = default;

    /// The body of a thread; it does not return. `stateChanged` is called once Windows can be asked, and from
    /// then on, on any thread, after each connection or radio event.
    virtual void InitMbnInterface(std::function<void()> stateChanged) = 0;

    /// Whether any connection is up or coming up. False when Windows cannot tell.
    virtual bool isConnected() = 0;
};

}  // namespace trv
