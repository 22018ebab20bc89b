#pragma once

// Every request and response class of the protocol.

#include "device_link/messages/data_store_messages.h"
#include "device_link/messages/file_system_messages.h"
#include "device_link/messages/file_transfer_messages.h"
#include "device_link/messages/identity_messages.h"
#include "device_link/messages/os_upgrade_messages.h"
#include "device_link/messages/sample_memory_messages.h"
