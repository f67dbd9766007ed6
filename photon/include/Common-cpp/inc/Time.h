#pragma once

// Milliseconds since 1970 (seconds x 1000 + microseconds / 1000) truncated to a signed 32-bit
// integer: the value wraps about every 49.7 days and may be negative. Good as a short-lived
// name or id, never as a duration.
int getTimeUnix();
