// Import and export declarations of the deliverables.
#pragma once

#define SV_DLLEXPORT __declspec(dllexport)
#define SV_DLLIMPORT __declspec(dllimport)

// The common class library is compiled into every deliverable and each one exports its
// members, so its classes are always declared for export.
#define CLS_API SV_DLLEXPORT

#ifdef SV_BUILDING_YRDLL
#define YRDLL_API SV_DLLEXPORT
#else
#define YRDLL_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_DRIVERS
#define DRIVERS_API SV_DLLEXPORT
#else
#define DRIVERS_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_SVCA
#define SVCA_API SV_DLLEXPORT
#else
#define SVCA_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_SVNEST
#define SVNEST_API SV_DLLEXPORT
#else
#define SVNEST_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_SVDIGIT
#define SVDIGIT_API SV_DLLEXPORT
#else
#define SVDIGIT_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_HIDEBOOK
#define HIDEBOOK_API SV_DLLEXPORT
#else
#define HIDEBOOK_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_YRPE
#define YRPE_API SV_DLLEXPORT
#else
#define YRPE_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_DIGITISE
#define DIGITISE_API SV_DLLEXPORT
#else
#define DIGITISE_API SV_DLLIMPORT
#endif

#ifdef SV_BUILDING_PREVIEW
#define PREVIEW_API SV_DLLEXPORT
#else
#define PREVIEW_API SV_DLLIMPORT
#endif
