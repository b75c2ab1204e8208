// Wine cannot send power, device or shutdown controls, so these call the handler directly.

#include <gtest/gtest.h>

#include "Service/core/service.h"
#include "Service/core/windows/service_controls.h"
#include "platform/windows/win32.h"
#include "tests/support/test_pc.h"

#include <dbt.h>
#include <winsvc.h>

namespace trv {
namespace {

// The handler's return values and the core's own replies are checked together, since a correct
// answer to Windows does not show that the core was told.
TEST(ServiceControls, ReachTheCoreAndAnswerAsWindowsExpects) {
    const test::TestPc pc;
    pc.Set("AutoConnect", 1);
    Service service;
    const auto control = [&](uint32_t code, uint32_t type = 0) {
        return ServiceCtrlHandler(service, code, type, nullptr);
    };

    EXPECT_EQ(control(SERVICE_CONTROL_POWEREVENT, PBT_APMSUSPEND).result, 0u);
    // A second suspend is refused because the control above has already suspended the core; after
    // the resume the same call succeeds again.
    EXPECT_EQ(service.Core().HandleSystemEvent(SYS_SUSPEND), TRV_NOT_SUPPORTED);
    EXPECT_EQ(control(SERVICE_CONTROL_POWEREVENT, PBT_APMRESUMESUSPEND).result, 0u);
    EXPECT_EQ(service.Core().HandleSystemEvent(SYS_SUSPEND), TRV_NO_ERRORS);

    EXPECT_EQ(control(SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEARRIVAL).result, 0u);
    // Zero grants the removal that Windows asks about; an error code would deny it.
    EXPECT_EQ(control(SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEQUERYREMOVE).result, 0u);
    // 120 is ERROR_CALL_NOT_IMPLEMENTED, which a handler returns for what it does not handle.
    EXPECT_EQ(control(SERVICE_CONTROL_DEVICEEVENT, DBT_DEVICEREMOVECOMPLETE).result, 120u);
    EXPECT_EQ(control(SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_LOCK).result, 120u);

    const ControlOutcome shutdown = control(SERVICE_CONTROL_SHUTDOWN);
    EXPECT_TRUE(shutdown.stopping);
    EXPECT_EQ(shutdown.waitHintMs, 2500u);
}

TEST(ServiceControls, AStopThatComesBeforeTheStartHolds) {
    const test::TestPc pc;
    pc.Set("Port", 0u);
    Service service;
    // The stop reaches a service that has not started, so the object must remember it until
    // StartTrelvane.
    EXPECT_TRUE(ServiceCtrlHandler(service, SERVICE_CONTROL_STOP, 0, nullptr).stopping);
    EXPECT_EQ(service.StartTrelvane(), 0);
}

}  // namespace
}  // namespace trv
