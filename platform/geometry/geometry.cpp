// libgeometry stand-in.
