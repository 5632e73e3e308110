// SPDX-License-Identifier: GPL-3.0-or-later
// Included by every header of core/internal: the machinery is the core's own, and only the
// core and its tests build with MUTATESTO_CORE_INTERNALS.
#pragma once

#if !defined(MUTATESTO_CORE_INTERNALS)
#error \
    "core/internal is the core's machinery: include CharacterSet.h, ReplaceAllText.h or SubstitutionPass.h"
#endif
