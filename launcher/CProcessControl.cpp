#include "launcher/CProcessControl.h"

#include "core/PathMapper.h"

std::string CProcessControl::WorkingFolder(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return std::string();
    return core::ToHostPath(cut == 0 ? path.substr(0, 1) : path.substr(0, cut));
}

bool CProcessControl::Start()
{
    if (!m_ready || m_path.empty()) return false;
    std::vector<std::string> argv;
    argv.push_back(core::ToHostPath(m_path));
    argv.insert(argv.end(), m_args.begin(), m_args.end());
    return m_child.Start(argv, WorkingFolder(m_path));
}

bool CProcessControl::IsRunning() { return m_ready && m_child.IsRunning(); }

bool CProcessControl::Stop()
{
    if (!m_ready) return false;
    m_child.Stop(GraceMs);
    return true;
}
