#pragma once

#define IDD_PROGRESS 102
#define IDI_SYSPROBE 128
#define IDD_RESULT 129

#define IDC_PROGRESS_BAR 1000
#define IDC_RESULT_TEXT 1000

// The helper service's program file, and its resource type.
#define IDR_HELPER 206
#define RT_PROGRAM 300
