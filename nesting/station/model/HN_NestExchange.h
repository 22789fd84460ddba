// The nest of a window stored through the host and loaded back: the station describes its nest
// in an HN_NESTHEADER with one HN_CLS_IOKUS per nested piece and hands it to the host's save
// callback; to load, the host's load callback fills a header (mode 0) and releases it (mode 1).
// The crash-recovery nest goes the same way under a file name of the station's.
#pragma once
#include <cstdint>

struct HN_NestSession;
struct HN_NESTHEADER;
struct HN_NestKus;
class HN_NestView;

// The operator's save: the header with the marks, the host asks for the file.
void NestSaveToHost(HN_NestSession& s);
// The same in direct mode under fileName, without the marks.
void CrashNestSave(HN_NestSession& s, const char* fileName);
// The operator's load. In an area with input pieces the layout stays and the stored pieces are
// mapped onto it by their names (unknown ones skipped, nothing counted); in an area without
// input pieces the nest is emptied and the stored pieces bring their own names.
void NestLoadFromHost(HN_NestSession& s);
// The crash-recovery load: the window's pieces replaced by the stored ones the layout knows,
// each counted against its layout piece; a header of the other table side goes to the partner.
void CrashNestLoad(HN_NestSession& s, const char* fileName);

// A host's header put into the active session (the partner's for a header of the other side
// when toPartner is set; nothing when the side differs otherwise): the stored pieces whose
// names the layout knows, counted against it. The number of pieces put.
int HN_LoadNest(const HN_NESTHEADER* header, bool toPartner);
// The table side a session counts as for a stored nest: 1 for the second window of a pair.
int HN_StoredNestSide(const HN_NestSession& s);

// Appends k to the view with its window buffers (overlap links when the bump options allow
// overlapping); k is deleted and false returned when they cannot be had.
bool HN_AppendNested(HN_NestSession& s, HN_NestView& v, HN_NestKus* k);

// The header's records as a save builds them (for the tests and the crash file): every record
// and both arrays freed with the three name buffers.
void HN_FreeSavedHeader(HN_NESTHEADER& h);
// Fills h for the session's nest as a save does (direct and the marks left to the caller).
int HN_BuildSaveHeader(HN_NestSession& s, HN_NESTHEADER& h);
