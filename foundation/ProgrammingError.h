#pragma once
// A programming error in the library: a call that its contract rules out (a
// value type outside the defined set, a precision that cannot be held, a
// node that cannot be written). It carries a message that says which, so
// that a window that catches it can show more than an empty box. It is no
// Exception of the platform's family, so the handlers that turn failed file
// operations into a false result let it pass, as they must.

#include <stdexcept>

namespace orvik {

class EProgrammingError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace orvik
