// libscene stand-in.
