/*
 * Keeps one list of libcups function names and turns it into a table of pointers, which cupsCalls
 * fills and hands out. The list is expanded twice: once to declare the table's members and once,
 * inside cupsCalls, to bind them, so the two cannot drift apart. The CUPS header is included for
 * its types and declarations. A caller asks cupsCalls for the table, tests it for null, and then
 * makes its CUPS calls through the members. Calling a libcups function directly by its name would
 * instead need the library at link time and defeat the late loading.
 */
#pragma once
// libcups, loaded when the spooler layer first talks to a CUPS server (a CUPS queue, a printer share, the
// CUPS back-end) rather than at every start of every program that links the layer: with the libraries it
// needs (TLS, Kerberos, Avahi) it is the largest part of what such a program would load at start.

#include "platform/module/SystemLibrary.h"

#include <cups/cups.h>

namespace platform {

// X is applied to each name with nothing but a space between the results: F gives F(httpConnect2)
// F(httpClose) and so on to F(pwgMediaForSize). The macro passed in must therefore bring its own
// separator: a complete member declaration in the struct, or a further term of the expression that
// starts with true in cupsCalls. A new CUPS call needs one more line here and no other change to
// the table or the binding. Each line but the last ends in a backslash, without which the list
// would stop early.
#define KBX_CUPS_CALLS(X)                                                                                    \
    X(httpConnect2)                                                                                          \
    X(httpClose)                                                                                             \
    X(httpGetFd)                                                                                             \
    X(httpAssembleURIf)                                                                                      \
    X(cupsServer)                                                                                            \
    X(cupsEncryption)                                                                                        \
    X(cupsUser)                                                                                              \
    X(cupsLastError)                                                                                         \
    X(cupsDoRequest)                                                                                         \
    X(cupsDoFileRequest)                                                                                     \
    X(cupsSendRequest)                                                                                       \
    X(cupsGetResponse)                                                                                       \
    X(cupsWriteRequestData)                                                                                  \
    X(cupsCreateJob)                                                                                         \
    X(cupsStartDocument)                                                                                     \
    X(cupsFinishDocument)                                                                                    \
    X(cupsCancelJob2)                                                                                        \
    X(cupsTempFd)                                                                                            \
    X(cupsGetFd)                                                                                             \
    X(ippPort)                                                                                               \
    X(ippNewRequest)                                                                                         \
    X(ippDelete)                                                                                             \
    X(ippAddString)                                                                                          \
    X(ippAddStrings)                                                                                         \
    X(ippAddBoolean)                                                                                         \
    X(ippAddInteger)                                                                                         \
    X(ippGetStatusCode)                                                                                      \
    X(ippFindAttribute)                                                                                      \
    X(ippFirstAttribute)                                                                                     \
    X(ippNextAttribute)                                                                                      \
    X(ippGetGroupTag)                                                                                        \
    X(ippGetName)                                                                                            \
    X(ippGetString)                                                                                          \
    X(ippGetInteger)                                                                                         \
    X(ippGetBoolean)                                                                                         \
    X(ippGetResolution)                                                                                      \
    X(pwgMediaForSize)

// cupsCalls holds a single static object of this type and returns its address, so successful
// callers share one table and must not delete it. An object made elsewhere is not filled by
// cupsCalls.
struct CupsCalls {
    // Each member is named after its function, so a call reads as in plain CUPS code with the
    // table in front. httpAssembleURIf takes variable arguments, and its pointer type has to keep
    // them.
    KBX_CUPS_CALLS(KBX_SYSTEM_CALL_POINTER)
};

// The calls, libcups loaded at the first call; null when it cannot be (the loader's message then written
// once to standard error): the caller's request fails with ERROR_MOD_NOT_FOUND.
const CupsCalls* cupsCalls();

} // namespace platform
