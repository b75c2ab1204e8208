#pragma once

// All of the Trelvane client API. On Windows, include it after <windows.h>.
//
// Unless its comment says otherwise, a method blocks until the service has answered (at most 30 s), returns 0
// for success and writes its outputs only then. Strings and objects that it gives out belong to the caller.
// A method with a `requestId` output only sends its request: it needs a subscriber, and the result goes to
// the callback that its comment names.

#include "base.h"
#include "connection.h"
#include "device.h"
#include "events.h"
#include "gps.h"
#include "messaging.h"
#include "network.h"
#include "sim.h"
