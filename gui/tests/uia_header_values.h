#pragma once

// The values MinGW-w64's UI Automation function header gives, read by a C file: the header does
// not compile as C++ (a parameter is named `new`).

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

struct UiaHeaderValues {
    LONG root_object_id;
    int append_runtime_id;
    HRESULT element_not_enabled;
    HRESULT element_not_available;
    HRESULT invalid_operation;
};

extern const struct UiaHeaderValues uia_header_values;

#ifdef __cplusplus
}
#endif
