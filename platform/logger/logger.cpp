// liblogger stand-in.
