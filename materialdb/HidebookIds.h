// Resource ids of the material database.
#pragma once
#define IDS_OPEN_ERROR 3101
#define IDS_ERROR 3102
#define IDS_ERROR_NO 3103
#define IDS_NO_WINDOW 3104
#define IDS_INTERNAL 3105
#define IDS_TITLE 3106
