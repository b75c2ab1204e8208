#pragma once

namespace trv::test {

/// While it lives, every thread of the process lingers a little in its exit, after its function has returned
/// and before the thread library has finished with it. Only Windows has such a hook; elsewhere it does nothing.
class SlowThreadExits {
public:
    SlowThreadExits();
    ~SlowThreadExits();
    SlowThreadExits(const SlowThreadExits&) = delete;
    SlowThreadExits& operator=(const SlowThreadExits&) = delete;
};

}  // namespace trv::test
