// Common services: include this for the whole layer.
#pragma once

#include "cssettings.h"
#include "csmem.h"
#include "cstrace.h"
#include "cstree.h"
#include "cslist.h"
#include "cscodepage.h"
#include "csdate.h"
#include "csunits.h"
#include "csfile.h"
