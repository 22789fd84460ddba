// The zoom percentage dialog of the view classes.
#pragma once

#define KUKUC_ZOOMPERC_TEMPLATE "KUKUCZOOMPERC"
#define IDC_KUKUC_ZOOMVALUE 1000
#define IDC_KUKUC_ZOOMMIN 1010
#define IDC_KUKUC_ZOOMMAX 1011
