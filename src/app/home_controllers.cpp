#include "app/home_controllers.h"

// The controllers are header-only; this file gives their meta-objects a home.
