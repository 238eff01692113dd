#include "gui/tests/uia_header_values.h"

#include <ole2.h>
#include <uiautomationcore.h>
#include <uiautomationcoreapi.h>

const struct UiaHeaderValues uia_header_values = {
    UiaRootObjectId,
    UiaAppendRuntimeId,
    (HRESULT)UIA_E_ELEMENTNOTENABLED,
    (HRESULT)UIA_E_ELEMENTNOTAVAILABLE,
    (HRESULT)UIA_E_INVALIDOPERATION,
};
