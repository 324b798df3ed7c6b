#pragma once

// Everything needed to declare and use state holders.
#include "platform/state/async_value.h"
#include "platform/state/family.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier.h"
#include "platform/state/provider.h"
#include "platform/state/scope.h"
#include "platform/state/stream_provider.h"
