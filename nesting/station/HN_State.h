// Failures inside the nesting station: small exception objects of classes nested in TEState.
// They share no base class, so a handler names each class it handles.
#pragma once

struct TEState
{
    class TENextAccess {};    // a second allocation of something allocated once
    class TEMemory {};
    class TERange {};         // an index or key outside what is held
    class TEInvalidParam {};
};
