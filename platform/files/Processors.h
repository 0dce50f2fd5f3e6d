#pragma once

// The number of processors this process may run on (its affinity mask, so
// that taskset and a container's limit count), at least 1.
int UsableProcessors();
