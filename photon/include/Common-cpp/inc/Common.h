#pragma once

// The shared value types, containers and log plumbing of the room-client layer.
#include "Common-cpp/inc/Base.h"
#include "Common-cpp/inc/BaseListener.h"
#include "Common-cpp/inc/DebugLevel.h"
#include "Common-cpp/inc/Hashtable.h"
#include "Common-cpp/inc/JString.h"
#include "Common-cpp/inc/JVector.h"
#include "Common-cpp/inc/Logger.h"
#include "Common-cpp/inc/Object.h"
#include "Common-cpp/inc/Time.h"
#include "Common-cpp/inc/ToString.h"
#include "Common-cpp/inc/Types.h"
#include "Common-cpp/inc/ValueObject.h"
