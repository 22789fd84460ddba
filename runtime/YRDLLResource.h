// Resource ids of the runtime library, shared by its own resources and its language libraries.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The log page "_YRLOG".
#define IDC_LOG_DEFAULT 200
#define IDC_LOG_DISABLED 1000
#define IDC_LOG_FILE 1001
#define IDC_LOG_SYSTEM 1002
#define IDC_LOG_STDERR 1003
#define IDC_LOG_PATH 1004
#define IDC_LOG_BROWSE 1005

// The magnifier's zoom dialog "MagnifyZoomFact".
#define IDC_MAGNIFY_FACTOR 1000
#define IDC_MAGNIFY_MIN 1010
#define IDC_MAGNIFY_MAX 1011

// Strings of the library's string table.
#define IDS_LOG_PAGE_TITLE 9
#define IDS_LOG_FILE_FILTER 10
#define IDS_LOG_NOT_OPENED 11
#define IDS_LOG_BAD_FACILITY 12
#define IDS_SEVERITY_FIRST 14
#define IDS_BAD_SEVERITY 20
#define IDS_NO_SUCH_CLEANUP 21
