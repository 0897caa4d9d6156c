#pragma once

// The identifier of the running process, as the system reports it.
int currentProcessId() noexcept;
