// liblumo stand-in.
