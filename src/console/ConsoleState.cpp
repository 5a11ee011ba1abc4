#include "console/ConsoleState.h"

namespace quorlin {

std::string ConsoleState::lastChosenFile() const
{
    std::lock_guard lock(m_mutex);
    return m_lastChosenFile;
}

void ConsoleState::setLastChosenFile(std::string path)
{
    std::lock_guard lock(m_mutex);
    m_lastChosenFile = std::move(path);
}

std::string ConsoleState::monitorAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_monitorAddress;
}

void ConsoleState::setMonitorAddress(std::string address)
{
    std::lock_guard lock(m_mutex);
    m_monitorAddress = std::move(address);
}

ConsoleState& Console()
{
    static ConsoleState state;
    return state;
}

} // namespace quorlin
