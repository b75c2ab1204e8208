#pragma once

#define IDS_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDD_ABOUT 103
#define IDI_LARGE 107
#define IDI_SMALL 108
#define IDR_MENU 109
#define IDM_EXIT 105
