#include "ui/motion/motion.h"

#include <windows.h>

namespace vumo::ui {

bool read_system_animation_setting()
{
    BOOL enabled = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0))
        return true;
    return enabled != FALSE;
}

} // namespace vumo::ui
