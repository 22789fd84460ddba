// Resource ids of the piece editor.
#pragma once

#define IDS_LINETYPE_BASE 100   // 100..104 the line types
#define IDS_ED_REMOVE_ALL 21006
#define IDS_ED_MESSAGE 21007
