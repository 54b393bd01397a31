/*
 * Returns the single Session of the run, created on first use.
 */
#include "data/auth/session.h"

namespace tal {

Session &session()
{
    static Session instance;
    return instance;
}

} // namespace tal
