#pragma once
// The browser control's events the window answers: a new window asked
// for, by DISPID_NEWWINDOW2 (ppDisp, Cancel) or, on systems that raise it,
// DISPID_NEWWINDOW3 (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl).
// IDispatch hands the arguments over last first.

#include <oaidl.h>
#include <windows.h>

// Sets the event's Cancel argument for a new window; false for any other
// event, or arguments that are not the event's.
bool RefuseNewWindow(DISPID member, DISPPARAMS& parameters);
