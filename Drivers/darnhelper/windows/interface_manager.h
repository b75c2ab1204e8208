#pragma once

namespace trv {

/// Creates the interface manager that every send goes through. The thread must have initialised COM.
void InitMbn();

}  // namespace trv
