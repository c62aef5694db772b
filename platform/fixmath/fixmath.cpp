// libfixmath stand-in.
