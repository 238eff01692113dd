#pragma once

#include "platform/testing/log_capture.h"
