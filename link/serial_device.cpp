#include "link/serial_device.h"

bool SerialDevice::Fail(LinkError error, const QString& detail)
{
    m_error = error;
    m_errorDetail = detail;
    return false;
}

bool SerialDevice::Succeed()
{
    m_error = LinkError::None;
    m_errorDetail.clear();
    return true;
}
