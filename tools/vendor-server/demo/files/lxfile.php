<html>
<head><title>FlarmNet download</title></head>
<body>
<p>Latest FlarmNet file for LX and Pelto devices:</p>
<p><a href="20240601.fln">20240601.fln</a></p>
</body>
</html>
