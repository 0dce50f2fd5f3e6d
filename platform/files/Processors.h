#pragma once

// The number of processors this process may run on (its affinity mask, as
// taskset and cgroup cpusets narrow it, on machines of any size), at least 1.
int UsableProcessors();
