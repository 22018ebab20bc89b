#include "device_link/message_factory.h"

namespace norvane
{
std::shared_ptr<MidiRpcMessage> createConcreteRpcMessage (std::shared_ptr<MidiRpcMessage> generic)
{
    return generic;
}
} // namespace norvane
