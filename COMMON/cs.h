// Common services: include this for the whole layer.
#pragma once

#include "cssettings.h"
#include "csmem.h"
#include "cstrace.h"
#include "cstree.h"
#include "cslist.h"
