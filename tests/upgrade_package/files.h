#pragma once

// The package's resources, for the resource compiler as well. Each is a tunnelled request: its id, no
// signature, its type, one of the command ids of sim/upgrade.h, its length, and its body.

#define TIMES_10(text) text text text text text text text text text text

#define CONFIGURATION_SET "\001\000\000\004\001\001\002\000\000\000R2"
// 100010 bytes, which take two datagrams.
#define FIRST_FILE \
    "\002\000\000\004\002\001\240\206\001\000" TIMES_10(TIMES_10(TIMES_10(TIMES_10("0123456789"))))
// 10010 bytes.
#define LAST_FILE "\003\000\000\001\003\001\020\047\000\000" TIMES_10(TIMES_10(TIMES_10("abcdefghij")))
