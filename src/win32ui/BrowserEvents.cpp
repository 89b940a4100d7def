#include "BrowserEvents.h"

#include <exdispid.h>

bool RefuseNewWindow(DISPID member, DISPPARAMS& parameters) {
  const UINT arguments = member == DISPID_NEWWINDOW2 ? 2 : member == DISPID_NEWWINDOW3 ? 5 : 0;
  if (arguments == 0 || parameters.cArgs != arguments || !parameters.rgvarg) return false;
  // Cancel is the second argument of both, so the last but one given.
  VARIANTARG& cancel = parameters.rgvarg[arguments - 2];
  if (cancel.vt != (VT_BYREF | VT_BOOL) || !cancel.pboolVal) return false;
  *cancel.pboolVal = VARIANT_TRUE;
  return true;
}
