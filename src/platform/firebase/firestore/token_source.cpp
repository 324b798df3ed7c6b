#include "platform/firebase/firestore/token_source.h"

namespace kelvo::firestore {

QCoro::Task<QString> StaticTokenSource::token(bool forceRefresh)
{
    Q_UNUSED(forceRefresh);
    // A copy: QCoro 0.8 moves from an lvalue given to co_return, which would empty the member.
    co_return QString(m_token);
}

} // namespace kelvo::firestore
